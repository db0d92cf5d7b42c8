#pragma once

#include <QDateTime>

namespace norvex {

// "Now" for everything that stamps or compares dates, so tests can fix the day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
public:
    // Whole seconds: the store keeps times to the second.
    QDateTime now() const override {
        QDateTime t = QDateTime::currentDateTime();
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return t;
    }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t) : now_(std::move(t)) {}
    QDateTime now() const override { return now_; }
    void set(const QDateTime& t) { now_ = t; }
    void advance(qint64 seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_;
};

} // namespace norvex
