// A scripted FTP server for transcript tests: it plays a fixed dialogue on 127.0.0.1 (or
// ::1) and records every line the client sends, so a test can assert the exact transcript.
// The script is the one table of a dialogue: every step that expects a client line also
// writes that line into transcript(), so a test states each line once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One exchange of a dialogue: the line the client must send and the server's reply
// (lines separated by '\n'; empty: no reply).
struct ScriptedExchange {
    std::string line;
    std::string reply;
};
using ScriptedDialogue = std::vector<ScriptedExchange>;

class ScriptedFtpServer {
public:
    enum class Family { IPv4, IPv6 };
    // Listens on 127.0.0.1, or on ::1 (control and data connections alike).
    explicit ScriptedFtpServer(Family family = Family::IPv4);
    ~ScriptedFtpServer();
    // False where the machine has no ::1 to listen on.
    static bool HasIPv6Loopback();

    // Script steps, played in order on the control connection.
    ScriptedFtpServer& send(const std::string& lines); // each '\n'-separated line gets CR LF
    ScriptedFtpServer& sendRaw(const std::string& bytes);
    ScriptedFtpServer& expect(const std::string& line); // the next client line must be this
    ScriptedFtpServer& pause(int ms);
    ScriptedFtpServer& close();                               // close the control connection
    ScriptedFtpServer& acceptAgain();                         // wait for the client's next control connection
    ScriptedFtpServer& run(std::function<void(int fd)> step); // custom step on the control socket

    // Data connection steps. pasv() answers the next client line (which must be "PASV")
    // with a listener of its own; announce replaces the address part "h1,h2,h3,h4" and
    // format, when given, the whole reply ("%s" stands for "h1,h2,h3,h4,p1,p2").
    ScriptedFtpServer& pasv(const std::string& announce = "127,0,0,1", const std::string& format = "");
    // epsv() answers the next client line (which must be "EPSV") with
    // "229 Entering Extended Passive Mode (|||port|)" and a listener of its own.
    ScriptedFtpServer& epsv();
    // expectPort() expects a "PORT a,b,c,d,p1,p2" line, answers 200 and connects there.
    ScriptedFtpServer& expectPort();
    // expectEprt() does the same for "EPRT |1|127.0.0.1|port|" (on ::1: "EPRT |2|::1|port|").
    ScriptedFtpServer& expectEprt();
    ScriptedFtpServer& dataAccept(); // accept the client's passive connection
    ScriptedFtpServer& dataSend(const std::string& bytes);
    ScriptedFtpServer& dataReceive(); // read the data connection to its end
    ScriptedFtpServer& dataClose();
    std::string uploaded(); // what dataReceive() got
    std::string lastPortLine();

    // Shorthand: expect(line) then send(reply).
    ScriptedFtpServer& on(const std::string& line, const std::string& reply) { return expect(line).send(reply); }
    // on() for each row of a table.
    ScriptedFtpServer& dialogue(const ScriptedDialogue& rows);
    // Marks a point of the script; reached() tells a test waiting for that state that
    // every step before it has run.
    ScriptedFtpServer& mark(const std::string& name);
    bool reached(const std::string& name);

    // The client lines the script expects, in order: each expect() and on() line, "PASV"
    // and "EPSV" for pasv() and epsv(), "PORT 127,0,0,1,*" (on ::1 "PORT *") for
    // expectPort() and "EPRT |1|127.0.0.1|*" (on ::1 "EPRT |2|::1|*") for expectEprt().
    // A line ending in '*' stands for any line that starts with the text before it.
    const std::vector<std::string>& transcript() const { return m_transcript; }

    void start();
    uint16_t port() const { return m_port; }
    // Waits for the script to end (bounded); returns what went wrong, empty when nothing did.
    // A line the client sends after the last step is an error.
    std::vector<std::string> finish(int timeoutMs = 10000);
    // Every line the client sent so far, in order.
    std::vector<std::string> received();
    int connections() const { return m_connections; }

private:
    struct Step {
        enum Kind { Send, Expect, Pause, Close, AcceptAgain, Custom } kind;
        std::string text = {};
        int ms = 0;
        std::function<void(int)> fn = {};
    };
    void play();
    bool readLine(int fd, std::string& line, int timeoutMs);
    void error(const std::string& e);
    unsigned openDataListener();
    int bindLoopback(uint16_t port); // a socket bound to our loopback address

    Family m_family;
    std::vector<Step> m_steps;
    std::vector<std::string> m_transcript;
    std::vector<std::string> m_marks;
    int m_listenFd = -1;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::vector<std::string> m_received;
    std::vector<std::string> m_errors;
    std::string m_buffer;
    int m_dataListenFd = -1;
    int m_dataFd = -1;
    std::string m_uploaded;
    std::string m_portLine;
    int m_connections = 0;
};
