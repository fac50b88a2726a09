// The control connection's line handler: writes command lines and reads reply lines.
#pragma once

#include "IdComponent.h"
#include "IdSocket.h"

#include <cstdint>
#include <memory>
#include <string>

class TIdLogEvent;

enum class TIdTextEncoding { Enc8Bit, EncUTF8 };

class TIdIOHandlerSocket : public TIdComponent {
public:
    static constexpr size_t MaxLineLength = 64 * 1024;

    TIdStatusEvent OnStatus;
    TIdLogEvent* Intercept = nullptr;
    TIdTextEncoding DefStringEncoding = TIdTextEncoding::Enc8Bit;
    int ConnectTimeout = 20000;

    // Resolves, reports "Resolving hostname %s." and "Connecting to %s.", connects.
    void Open(const std::string& host, uint16_t port);
    void Close();
    bool Opened() const { return m_socket.IsOpen(); }

    // Sends text (UTF-8 inside the program) and CR LF in the given encoding.
    void WriteLn(const std::string& text, TIdTextEncoding enc);
    void WriteLn(const std::string& text) { WriteLn(text, DefStringEncoding); }
    // One line within timeoutMs, trimmed, empty lines skipped, decoded to UTF-8.
    std::string ReadLnWait(int timeoutMs, TIdTextEncoding enc);

    // True when input is buffered or arrives within timeoutMs.
    bool Readable(int timeoutMs);
    void InputBufferClear() { m_in.clear(); }
    bool InputBufferIsEmpty() const { return m_in.empty(); }
    // Looks, without blocking, whether the peer has closed (the socket stays ours to close).
    // Raises "Connection Closed Gracefully." when asked to and nothing (or, with
    // ignoreBuffer, regardless of what) is left to read.
    void CheckForDisconnect(bool raiseIfDisconnected, bool ignoreBuffer);
    // Open, and the peer has not closed or unread input is still buffered.
    bool Connected();

    TIdSocket& Socket() { return m_socket; }
    // Moves buffered input out (a data connection reading to its end).
    std::string TakeInput();

private:
    bool readRawLine(int timeoutMs, std::string& line);
    TIdSocket m_socket;
    bool m_peerClosed = false; // the server hung up; what it sent before may still be buffered
    std::string m_in;
    size_t m_scanFrom = 0;
};

std::string IdDecode(const std::string& bytes, TIdTextEncoding enc);
std::string IdEncode(const std::string& text, TIdTextEncoding enc);
