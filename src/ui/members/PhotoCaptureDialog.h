#pragma once

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;
class Camera;

// Takes a member's photo with the camera and saves it as <photo folder><card number>.bmp.
class PhotoCaptureDialog : public ResultDialog<QString> {
    Q_OBJECT
public:
    // Prepares the screen for this card number: starts the preview and reads the photo folder.
    PhotoCaptureDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);
    ~PhotoCaptureDialog() override;

    // The photo folder, ending with "/".
    const QString& photoFolder() const { return photoFolder_; }

    // The file the last photo was saved to; empty before a photo was taken. Callers store this
    // rather than rebuilding it from the folder, which may have changed after the photo was taken.
    QString savedPhoto() const { return savedPhoto_; }
    bool photoTaken() const { return !savedPhoto_.isEmpty(); }

protected:
    void done(int result) override;

private slots:
    void takePhoto();
    void changeFolder();
    void confirm();

private:
    void showFrame(const QImage& frame);
    void stopPreview();
    void showPath();

    AppContext& ctx_;
    QString cardNumber_;
    QString photoFolder_;
    QString savedPhoto_;
    Camera* camera_ = nullptr; // the context's camera while this screen previews it
    QMetaObject::Connection frames_;

    QLabel* P1; // live preview
    QLabel* P2; // the last photo taken
    QLabel* lblPath;
    QPushButton* cmdPz;
    QPushButton* cmdB;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
