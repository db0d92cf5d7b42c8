#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

namespace norvex {

class AppContext;
class Camera;

// Takes a member's photo with the camera and saves it as <photo folder><card number>.bmp.
class PhotoCaptureDialog : public QDialog {
    Q_OBJECT
public:
    explicit PhotoCaptureDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~PhotoCaptureDialog() override;

    // Prepares the screen for this card number: starts the preview and reads the photo folder.
    void SetID(const QString& cardNumber);

    // True once the operator confirmed a taken photo.
    bool clOK = false;
    // The photo folder, ending with "/".
    QString PSave;

    // The file the last photo was saved to; empty before a photo was taken. Callers store this
    // rather than rebuilding it from PSave, which may have changed after the photo was taken.
    QString savedPhoto() const { return savedPhoto_; }
    bool photoTaken() const { return !savedPhoto_.isEmpty(); }

    QLabel* P1; // live preview
    QLabel* P2; // the last photo taken
    QLabel* lblPath;
    QPushButton* cmdPz;
    QPushButton* cmdB;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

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
    QString savedPhoto_;
    Camera* camera_ = nullptr; // the context's camera while this screen previews it
    QMetaObject::Connection frames_;
};

} // namespace norvex
