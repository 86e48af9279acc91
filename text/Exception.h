#pragma once
// Failures are exceptions that carry their message as text the user may read.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : fMessage(std::move(message)), fUtf8(fMessage.toUtf8()) {}
    const QString& Message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMessage;
    QByteArray fUtf8;
};

// The URI splitter could not compose a URI (no protocol, no host).
class EIdURIException : public Exception { using Exception::Exception; };
// A date or time that does not exist.
class EConvertError : public Exception { using Exception::Exception; };
// A request that got no final response.
class EHttpError : public Exception { using Exception::Exception; };
