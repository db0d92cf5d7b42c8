#pragma once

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
class PhotoCaptureDialog : public QDialog {
    Q_OBJECT
public:
    // Prepares the screen for this card number: starts the preview and reads the photo folder.
    PhotoCaptureDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);
    ~PhotoCaptureDialog() override;

    // Shows the screen modally; the file of the photo confirmed, or nothing when cancelled.
    static std::optional<QString> run(AppContext& ctx, const QString& cardNumber, QWidget* parent);

    // The photo folder, ending with "/".
    const QString& photoFolder() const { return photoFolder_; }

    // The file the last photo was saved to; empty before a photo was taken. Callers store this
    // rather than rebuilding it from the folder, which may have changed after the photo was taken.
    QString savedPhoto() const { return savedPhoto_; }
    bool photoTaken() const { return !savedPhoto_.isEmpty(); }
    // The file of the photo the operator confirmed.
    const std::optional<QString>& confirmedPhoto() const { return confirmedPhoto_; }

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
    std::optional<QString> confirmedPhoto_;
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
