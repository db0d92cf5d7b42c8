#pragma once

#include "Camera.h"

#include <QColor>
#include <QImage>

namespace norvex {

// A camera without hardware: while started it shows and captures one known frame. For tests
// and demonstrations on machines without a webcam.
class FakeCamera : public Camera {
public:
    explicit FakeCamera(QImage frame = testPattern(), QObject* parent = nullptr)
        : Camera(parent), frame_(std::move(frame)) {}

    // 320 x 240: four coloured quarters, so a saved and reloaded picture can be compared.
    static QImage testPattern() {
        QImage image(320, 240, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool right = x >= image.width() / 2;
                const bool bottom = y >= image.height() / 2;
                const QColor c =
                    bottom ? (right ? Qt::yellow : Qt::blue) : (right ? Qt::green : Qt::red);
                image.setPixel(x, y, c.rgb());
            }
        }
        return image;
    }

    bool available = true;

    bool isAvailable() const override { return available; }
    bool start() override {
        if (!available) {
            return false;
        }
        started_ = true;
        emit frameReady(frame_);
        return true;
    }
    void stop() override { started_ = false; }
    QImage capture() override {
        ++captures;
        return started_ ? frame_ : QImage();
    }

    bool started() const { return started_; }
    const QImage& frame() const { return frame_; }
    // Shows another picture, as a moving subject would.
    void setFrame(QImage frame) {
        frame_ = std::move(frame);
        if (started_) {
            emit frameReady(frame_);
        }
    }

    int captures = 0;

private:
    QImage frame_;
    bool started_ = false;
};

} // namespace norvex
