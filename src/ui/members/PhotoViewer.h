#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace norvex {

class AppContext;

// Shows a member's photo, loaded from its file before the window is shown.
class PhotoViewer : public QDialog {
    Q_OBJECT
public:
    // Takes the context like every screen, though showing a picture needs none of it.
    PhotoViewer(AppContext& ctx, const QString& path, QWidget* parent = nullptr);

    // False when the file is missing or not a picture.
    bool hasPicture() const { return hasPicture_; }

    // Shows the photo modally; a photo path that cannot be shown is reported instead.
    // For every screen that shows a member's stored photo.
    static void showPhoto(AppContext& ctx, QWidget* parent, const QString& path);

private:
    bool loadPicture(const QString& path);

    bool hasPicture_ = false;

    QLabel* Pic;
    QPushButton* cmdOK;
};

} // namespace norvex
