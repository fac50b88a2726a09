// The engine's exception family: every failure of the FTP engine is an EIdException.
#pragma once

#include <exception>
#include <string>

class EIdException : public std::exception {
public:
    explicit EIdException(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    // Class name as the program shows it (the tool prints "<class>: <message>").
    virtual const char* ClassName() const noexcept { return "EIdException"; }

    std::string Message;
};

#define QF_DECLARE_EXCEPTION(Name, Base)                                                                               \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char* ClassName() const noexcept override { return #Name; }                                              \
    }

// Exceptions the program does not show as errors (a peer that hung up).
QF_DECLARE_EXCEPTION(EIdSilentException, EIdException);
QF_DECLARE_EXCEPTION(EIdConnClosedGracefully, EIdSilentException);
// A wait ended by the stop signal (the user interrupted or closed the window).
QF_DECLARE_EXCEPTION(EIdStopped, EIdSilentException);
QF_DECLARE_EXCEPTION(EIdNotConnected, EIdException);
QF_DECLARE_EXCEPTION(EIdReadTimeout, EIdException);
QF_DECLARE_EXCEPTION(EIdAcceptTimeout, EIdException);
QF_DECLARE_EXCEPTION(EIdAlreadyConnected, EIdException);
QF_DECLARE_EXCEPTION(EIdHostRequired, EIdException);
QF_DECLARE_EXCEPTION(EIdConnectTimeout, EIdException);
QF_DECLARE_EXCEPTION(EIdReplyError, EIdException);
QF_DECLARE_EXCEPTION(EIdSocksServerCommandError, EIdException);
QF_DECLARE_EXCEPTION(EIdFTPOnCustomFTPProxyRequired, EIdException);
QF_DECLARE_EXCEPTION(EIdFTPMustUseExtWithIPv6, EIdException);
QF_DECLARE_EXCEPTION(EIdFTPPassiveMustBeTrueWithNATFT, EIdException);
QF_DECLARE_EXCEPTION(EIdFTPFileAlreadyExists, EIdException);
QF_DECLARE_EXCEPTION(EIdReplyTooLarge, EIdException);
QF_DECLARE_EXCEPTION(EIdCommandInjection, EIdException);
// Fewer bytes arrived than the server announced; what did arrive stays for a resume.
QF_DECLARE_EXCEPTION(EIdFTPIncompleteTransfer, EIdException);
// The local destination of a download cannot take it (a folder, a device).
QF_DECLARE_EXCEPTION(EIdFTPBadDestination, EIdException);

// A socket call failed; LastError holds the system's error number.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int lastError, std::string message) : EIdException(std::move(message)), LastError(lastError) {}
    const char* ClassName() const noexcept override { return "EIdSocketError"; }
    int LastError;
};

class EIdResolveError : public EIdSocketError {
public:
    using EIdSocketError::EIdSocketError;
    const char* ClassName() const noexcept override { return "EIdResolveError"; }
};

// The server refused a command; ErrorCode is the reply's numeric code.
class EIdReplyRFCError : public EIdReplyError {
public:
    EIdReplyRFCError(int errorCode, std::string message) : EIdReplyError(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const noexcept override { return "EIdReplyRFCError"; }
    int ErrorCode;
};

class EIdFTPServiceNotAvailable : public EIdReplyRFCError {
public:
    using EIdReplyRFCError::EIdReplyRFCError;
    const char* ClassName() const noexcept override { return "EIdFTPServiceNotAvailable"; }
};

// The system's text for an error number (thread-safe strerror).
std::string IdSystemErrorText(int err);
// Formats "Socket Error # n" CR LF plus the system's text with a full stop.
std::string IdSocketErrorText(int err);
