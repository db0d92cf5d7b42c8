/*
 * Shows a live camera preview in P1, takes a still on request, saves it as a bitmap named from the
 * card number in the photo folder, and shows the saved file in P2. The constructor connects the
 * camera's frameReady signal to showFrame and starts the camera; stopPreview undoes both and runs
 * from done and from the destructor, so the camera is stopped however the screen ends. The photo
 * folder is read from the settings when the screen opens, and changeFolder replaces it and stores
 * the new choice. confirm refuses until a photo has been saved, then returns the saved file's path
 * as the result.
 */
#include "PhotoCaptureDialog.h"

#include "core/members/MemberPhoto.h"
#include "core/store/DataFolder.h"
#include "devices/camera/Camera.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPixmap>
#include <QSaveFile>
#include <QVBoxLayout>

namespace norvex {

namespace {

// A fixed 320×240 box gives showFrame and takePhoto a known size to scale into.
QLabel* pictureBox(QWidget* parent, const char* name) {
    auto* box = new QLabel(parent);
    box->setObjectName(name);
    box->setFixedSize(320, 240);
    box->setAlignment(Qt::AlignCenter);
    box->setFrameShape(QFrame::Box);
    return box;
}

// Written whole or not at all: a failed save leaves an older photo of the card intact.
bool saveBitmap(const QImage& image, const QString& path) {
    // QSaveFile writes aside and replaces the target only on commit; cancelWriting drops the
    // partial data.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A failure to set the permissions also cancels, so no photo is stored with other permissions.
    if (!image.save(&file, "BMP") || !file.setPermissions(kPrivateFile)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

PhotoCaptureDialog::PhotoCaptureDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardNumber_(cardNumber) {
    setObjectName("frmP");
    setWindowTitle(QStringLiteral("会员拍照"));
    P1 = pictureBox(this, "P1");
    P2 = pictureBox(this, "P2");
    lblPath = new QLabel(this);
    lblPath->setObjectName("lblPath");
    cmdPz = namedButton(this, "cmdPz", QStringLiteral("拍照(&P)"));
    cmdB = namedButton(this, "cmdB", QStringLiteral("更改(&B)..."));
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(P1);
    pictures->addWidget(P2);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(lblPath, 1);
    pathRow->addWidget(cmdB);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPz);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCC);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);

    connect(cmdPz, &QPushButton::clicked, this, &PhotoCaptureDialog::takePhoto);
    connect(cmdB, &QPushButton::clicked, this, &PhotoCaptureDialog::changeFolder);
    connect(cmdOK, &QPushButton::clicked, this, &PhotoCaptureDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    Camera* camera = ctx_.devices().camera.get();
    if (!camera || !camera->isAvailable()) {
        P1->setText(QStringLiteral("没有可用的摄像头"));
    } else {
        // The connection is kept so stopPreview can cut exactly this one and no other listener of
        // the camera.
        frames_ = connect(camera, &Camera::frameReady, this, &PhotoCaptureDialog::showFrame);
        // camera_ is set before start so that a failed start can go through stopPreview;
        // afterwards camera_ is null and takePhoto reports that there is no camera.
        camera_ = camera;
        if (!camera->start()) {
            stopPreview();
            P1->setText(QStringLiteral("摄像头无法打开"));
        }
    }

    // If reading the settings fails, photoFolder_ stays empty and takePhoto asks the operator to
    // choose a folder first.
    runGuarded(ctx_, this, [&] {
        Settings settings = ctx_.settings();
        photoFolder_ = resolvePhotoFolder(settings, ctx_.dataFolder());
    });
    showPath();
}

PhotoCaptureDialog::~PhotoCaptureDialog() {
    stopPreview();
}

// Each frame is scaled to the box, keeping its aspect ratio; for example, a 640×480 frame becomes
// 320×240.
void PhotoCaptureDialog::showFrame(const QImage& frame) {
    P1->setPixmap(QPixmap::fromImage(
        frame.scaled(P1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PhotoCaptureDialog::stopPreview() {
    if (camera_) {
        disconnect(frames_);
        camera_->stop();
        camera_ = nullptr;
    }
}

void PhotoCaptureDialog::showPath() {
    lblPath->setText(QStringLiteral("照片保存路径：") + photoFolder_);
}

void PhotoCaptureDialog::takePhoto() {
    // The checks run from the cheapest to the costliest, so nothing is captured or created on disk
    // while the card number or folder is unusable.
    if (!isSafePhotoName(cardNumber_)) {
        ctx_.prompter().warn(this, QStringLiteral("卡号中含有不能用于文件名的字符，不能拍照！"));
        return;
    }
    if (photoFolder_.isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("请先选择照片保存路径！"));
        return;
    }
    const QString path = photoFilePath(photoFolder_, cardNumber_);
    if (!camera_) {
        ctx_.prompter().warn(this, QStringLiteral("没有可用的摄像头，不能拍照！"));
        return;
    }
    const QImage still = camera_->capture();
    if (still.isNull()) {
        ctx_.prompter().warn(this, QStringLiteral("拍照失败，没有取得摄像头的图像！"));
        return;
    }
    // Creates the folder and any missing parents, for example after changeFolder picked a path
    // that does not exist yet.
    if (!QDir().mkpath(photoFolder_)) {
        ctx_.prompter().error(this, QStringLiteral("无法创建照片保存路径：") + photoFolder_);
        return;
    }
    if (!saveBitmap(still, path)) {
        ctx_.prompter().error(this, QStringLiteral("照片保存失败：") + path);
        return;
    }
    // Shown from the file, so what the operator sees is what was stored.
    const QImage saved = QImageReader(path).read();
    P2->setPixmap(QPixmap::fromImage(
        saved.scaled(P2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Set only after a successful save, so photoTaken stays false after any failure; a later photo
    // overwrites the same file.
    savedPhoto_ = path;
}

void PhotoCaptureDialog::changeFolder() {
    const QString folder = ctx_.prompter().browseFolder(
        this, QStringLiteral("请选择会员照片保存路径："), photoFolder_);
    if (folder.isEmpty()) {
        return;
    }
    // On a failure photoFolder_ keeps its old value; on success it takes the value
    // storePhotoFolder returns, not the raw choice.
    runGuarded(ctx_, this, [&] {
        Settings settings = ctx_.settings();
        photoFolder_ = storePhotoFolder(settings, folder);
    });
    showPath();
}

void PhotoCaptureDialog::confirm() {
    if (!photoTaken()) {
        ctx_.prompter().warn(this, QStringLiteral("请先拍照！"));
        return;
    }
    setResult(savedPhoto_);
    accept();
}

// Stops the preview before closing so no frame reaches a closed screen.
void PhotoCaptureDialog::done(int result) {
    stopPreview();
    QDialog::done(result);
}

} // namespace norvex
