#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace norvex {

class AppContext;

// Shows a member's photo; the caller loads the picture file before showing it modally.
class PhotoViewer : public QDialog {
    Q_OBJECT
public:
    // Takes the context like every screen, though showing a picture needs none of it.
    explicit PhotoViewer(AppContext& ctx, QWidget* parent = nullptr);

    // Loads the picture file into Pic; false when the file is missing or not a picture.
    bool loadPicture(const QString& path);

    // Shows the photo modally; a photo path that cannot be shown is reported instead.
    // For every screen that shows a member's stored photo.
    static void showPhoto(AppContext& ctx, QWidget* parent, const QString& path);

    QLabel* Pic;
    QPushButton* cmdOK;
};

} // namespace norvex
