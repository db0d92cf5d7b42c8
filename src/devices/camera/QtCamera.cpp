#include "QtCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace norvex {

QtCamera::QtCamera(QObject* parent) : Camera(parent) {}

QtCamera::~QtCamera() {
    stop();
}

bool QtCamera::isAvailable() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

bool QtCamera::start() {
    if (camera_) {
        return camera_->isActive();
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        return false;
    }
    // Built on first use: the multimedia back end is not loaded until a photo is wanted.
    if (!session_) {
        session_ = std::make_unique<QMediaCaptureSession>();
        sink_ = std::make_unique<QVideoSink>();
        connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &QtCamera::onFrame);
        session_->setVideoSink(sink_.get());
    }
    camera_ = std::make_unique<QCamera>(device);
    // A camera that fails later (unplugged, taken by another program) must not leave a stale
    // frame to be captured as if it were current.
    connect(camera_.get(), &QCamera::errorOccurred, this, [this] { latest_ = QImage(); });
    session_->setCamera(camera_.get());
    camera_->start();
    if (camera_->error() != QCamera::NoError) {
        stop();
        return false;
    }
    return true;
}

void QtCamera::stop() {
    if (!camera_) {
        return;
    }
    camera_->stop();
    session_->setCamera(nullptr);
    camera_.reset();
    latest_ = QImage();
}

QImage QtCamera::capture() {
    return latest_.copy();
}

void QtCamera::onFrame(const QVideoFrame& frame) {
    if (!camera_) {
        return;
    }
    const QImage image = frame.toImage();
    if (image.isNull()) {
        return;
    }
    latest_ = image;
    emit frameReady(latest_);
}

} // namespace norvex
