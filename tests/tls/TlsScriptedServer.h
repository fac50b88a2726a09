// A scripted FTP server on 127.0.0.1 that can switch to TLS (server side, with one of the
// test certificates) and serve one passive data connection at a time, plain or TLS. It
// plays its script to one client, then records whatever else the client sends until it
// hangs up, so a test can assert what never reached the server (no USER in plain text).
#pragma once

#include "TlsTestCerts.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TlsScriptedServer {
public:
    struct Step {
        enum Kind { Send, Expect, StartTls, Raw, Pasv, Data } kind;
        std::string text;
        TlsTestCerts::Kind cert = TlsTestCerts::Good;
        bool tls = false;        // Data: over TLS
        bool closeNotify = true; // Data: end with the TLS close
        bool ownContext = false; // Data: a context of its own (cert), so nothing can be resumed
    };
    // A reply line (CR LF added).
    static Step Send(std::string line) { return {Step::Send, std::move(line)}; }
    // The next line from the client must start with prefix.
    static Step Expect(std::string prefix) { return {Step::Expect, std::move(prefix)}; }
    // The server side of the handshake on the control connection.
    static Step StartTls(TlsTestCerts::Kind cert = TlsTestCerts::Good) { return {Step::StartTls, {}, cert}; }
    // Bytes as they are, in one write.
    static Step Raw(std::string bytes) { return {Step::Raw, std::move(bytes)}; }
    // Answers the next line (PASV) with 227 and a fresh data port.
    static Step Pasv() { return {Step::Pasv, {}}; }
    // Accepts the data connection, sends bytes and closes it.
    static Step Data(std::string bytes, bool tls, bool closeNotify = true)
    {
        Step s{Step::Data, std::move(bytes)};
        s.tls = tls;
        s.closeNotify = closeNotify;
        return s;
    }

    // The same over TLS from a stranger: its own certificate, no session of the control
    // connection (someone else who took the passive port).
    static Step DataFromStranger(std::string bytes, TlsTestCerts::Kind cert)
    {
        Step s = Data(std::move(bytes), true);
        s.cert = cert;
        s.ownContext = true;
        return s;
    }

    explicit TlsScriptedServer(std::vector<Step> script);
    ~TlsScriptedServer();

    uint16_t port() const { return port_; }
    // Waits until the client has hung up (or 15 s passed) and returns every line it sent.
    std::vector<std::string> Received();
    // Lines sent after the control connection became TLS.
    std::vector<std::string> ReceivedOverTls();
    // The first step that did not go as scripted ("" when all did).
    std::string Failure();

private:
    void run();
    void record(const std::string& line, bool overTls);
    void fail(const std::string& why);

    std::vector<Step> script_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_, receivedTls_;
    std::string failure_;
};
