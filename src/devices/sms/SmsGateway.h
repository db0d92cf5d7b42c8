#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace norvex {

// The outside SMS operator's HTTP gateway. Requests are built by the core (transactions/Sms.h);
// this only carries them. Nothing here ever waits: the counter must not stall on the network.
class SmsGateway {
public:
    // The answer body, or nothing when the request failed (unreachable, HTTP error, timeout).
    using Answer = std::optional<QByteArray>;
    using AnswerHandler = std::function<void(const Answer&)>;

    virtual ~SmsGateway() = default;

    // Issues the GET and forgets it: the answer is never read and a failure goes unnoticed.
    virtual void send(const QUrl& request) = 0;
    // Issues the GET and later calls done once, on this thread, unless context (not null) is
    // gone by then. Never calls done before returning.
    virtual void fetch(const QUrl& request, QObject* context, AnswerHandler done) = 0;
};

// The real gateway on Qt Network.
class HttpSmsGateway : public SmsGateway {
public:
    explicit HttpSmsGateway(int timeoutMs = 10000);
    ~HttpSmsGateway() override;
    HttpSmsGateway(const HttpSmsGateway&) = delete;
    HttpSmsGateway& operator=(const HttpSmsGateway&) = delete;

    void send(const QUrl& request) override;
    void fetch(const QUrl& request, QObject* context, AnswerHandler done) override;

private:
    int timeoutMs_;
    QNetworkAccessManager* network_;
};

// Remembers every request and answers fetches only when told; for tests and demonstrations
// without a network.
class RecordingSmsGateway : public SmsGateway {
public:
    QList<QUrl> sent;
    QList<QUrl> fetched;

    void send(const QUrl& request) override { sent.append(request); }
    void fetch(const QUrl& request, QObject* context, AnswerHandler done) override {
        fetched.append(request);
        waiting_.append({QPointer<QObject>(context), std::move(done)});
    }
    int waiting() const { return int(waiting_.size()); }
    // Answers the oldest fetch still waiting; false when none waits.
    bool answer(const Answer& body) {
        if (waiting_.isEmpty()) {
            return false;
        }
        Pending next = waiting_.takeFirst();
        if (next.context) {
            next.done(body);
        }
        return true;
    }

private:
    struct Pending {
        QPointer<QObject> context;
        AnswerHandler done;
    };
    QList<Pending> waiting_;
};

} // namespace norvex
