// A bare FTP control connection for checking the test servers themselves, without the
// engine: send a line, read one whole reply, open a passive data connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RawReply {
    int code = 0;                   // 0 when the connection closed or broke
    bool timedOut = false;          // no answer at all within the socket's time limit
    std::vector<std::string> lines; // every line as received, without CRLF
    std::string Text() const;       // all lines joined with '\n'
};

class RawFtpClient {
public:
    RawFtpClient() = default;
    ~RawFtpClient();
    RawFtpClient(const RawFtpClient&) = delete;
    RawFtpClient& operator=(const RawFtpClient&) = delete;

    bool Connect(uint16_t port); // 127.0.0.1 only
    RawReply ReadReply();
    RawReply Command(const std::string& line);
    // Sends EPSV and connects to the port it names; returns the data socket or -1.
    int OpenPassive(uint16_t* dataPort, RawReply* reply);
    // Reads a data socket to its end and closes it.
    static std::string ReadAll(int fd);
    static bool WriteAll(int fd, const std::string& bytes);

private:
    bool ReadLine(std::string* line);
    int fd_ = -1;
    bool timedOut_ = false;
    std::string buffer_;
};

// Connects to 127.0.0.1:port and closes again; true when something accepted.
bool PortAcceptsConnection(uint16_t port);
