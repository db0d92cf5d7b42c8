#include "SmsGateway.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace norvex {

namespace {

QNetworkRequest gatewayRequest(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    // A gateway that accepts the connection and then stays silent must not hold a reply forever.
    request.setTransferTimeout(timeoutMs);
    return request;
}

} // namespace

HttpSmsGateway::HttpSmsGateway(int timeoutMs)
    : timeoutMs_(timeoutMs), network_(new QNetworkAccessManager) {}

// Pending replies are children of the manager and go with it, their handlers uncalled.
HttpSmsGateway::~HttpSmsGateway() {
    delete network_;
}

void HttpSmsGateway::send(const QUrl& request) {
    QNetworkReply* reply = network_->get(gatewayRequest(request, timeoutMs_));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void HttpSmsGateway::fetch(const QUrl& request, QObject* context, AnswerHandler done) {
    QNetworkReply* reply = network_->get(gatewayRequest(request, timeoutMs_));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // Tied to the context: a screen closed before the answer comes hears nothing.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        Answer answer;
        if (reply->error() == QNetworkReply::NoError) {
            answer = reply->readAll();
        }
        done(answer);
    });
}

} // namespace norvex
