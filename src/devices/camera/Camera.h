#pragma once

#include <QImage>
#include <QObject>

namespace norvex {

// A camera for member photos: live preview frames while started, and still captures.
class Camera : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // The current frame as a still picture; a null image when nothing could be captured.
    virtual QImage capture() = 0;

signals:
    void frameReady(const QImage& frame);
};

} // namespace norvex
