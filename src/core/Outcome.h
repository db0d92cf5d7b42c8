#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace norvex {

// The reason of an outcome that only ever says "no" with a text.
enum class PlainRefusal { None, Refused };

// What a posting, a check or a change came to: done, with its value, or refused, with why and
// the text to show as it is. The refusal enum's first value (None) is the refusal of a success.
// A default outcome is a refusal without a reason or a text: nothing happened.
template <class Refusal, class Value = void> class Outcome {
    using Stored = std::conditional_t<std::is_void_v<Value>, std::monostate, Value>;

public:
    Outcome() = default;

    static Outcome ok() requires std::is_void_v<Value> {
        Outcome o;
        o.value_.emplace();
        return o;
    }
    static Outcome ok(Stored value) requires(!std::is_void_v<Value>) {
        Outcome o;
        o.value_ = std::move(value);
        return o;
    }

    static Outcome refused(Refusal why, QString message) {
        Outcome o;
        o.refusal_ = why;
        o.message_ = std::move(message);
        return o;
    }
    static Outcome refused(Refusal why, const char* text) {
        return refused(why, QString::fromUtf8(text));
    }
    // A refusal with only its text, for the outcomes whose refusals have no kinds.
    static Outcome refused(const char* text) requires std::is_same_v<Refusal, PlainRefusal> {
        return refused(PlainRefusal::Refused, text);
    }
    // The same refusal, for an outcome of another value (a failed check becomes the posting's).
    template <class Other> static Outcome refused(const Outcome<Refusal, Other>& other) {
        Q_ASSERT(!other);
        return refused(other.refusal(), other.message());
    }

    explicit operator bool() const { return value_.has_value(); }
    // The same, where a call's outcome is tested in place.
    bool done() const { return value_.has_value(); }
    Refusal refusal() const { return refusal_; }
    // The refusal to show; empty when done or when the refusal is silent.
    const QString& message() const { return message_; }

    const Stored& value() const requires(!std::is_void_v<Value>) {
        Q_ASSERT(value_);
        return *value_;
    }
    const Stored* operator->() const requires(!std::is_void_v<Value>) { return &value(); }

private:
    Refusal refusal_{};
    QString message_;
    std::optional<Stored> value_;
};

template <class Value = void> using PlainOutcome = Outcome<PlainRefusal, Value>;

} // namespace norvex
