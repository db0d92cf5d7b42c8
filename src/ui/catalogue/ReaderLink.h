#pragma once

class QLabel;
class QPushButton;

namespace norvex {

class AppContext;

// Connects the IC card reader in place (ctx.devices().reader) with the stored link settings
// ("icpwd", "ckh", "bt"), telling the operator each step in statusPanel. On success the
// reader beeps, connectButton is hidden and a lost link shows it again (readerLinkLost).
// True when the reader is connected.
bool connectReader(AppContext& ctx, QLabel* statusPanel, QPushButton* connectButton);

// The link to the reader broke: the operator may connect again.
void readerLinkLost(QLabel* statusPanel, QPushButton* connectButton);

} // namespace norvex
