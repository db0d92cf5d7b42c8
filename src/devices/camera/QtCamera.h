#pragma once

#include "Camera.h"

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;
class QVideoFrame;

namespace norvex {

// The system's default webcam through Qt Multimedia: preview frames from a video sink, the
// latest of them as the still picture.
class QtCamera : public Camera {
    Q_OBJECT
public:
    explicit QtCamera(QObject* parent = nullptr);
    ~QtCamera() override;

    bool isAvailable() const override;
    bool start() override;
    void stop() override;
    QImage capture() override;

private:
    void onFrame(const QVideoFrame& frame);

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QCamera> camera_;
    QImage latest_;
};

} // namespace norvex
