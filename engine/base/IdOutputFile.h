// The local file a download (or a saved copy) writes to: how it takes the place of a file
// of that name, and when that happens, are the caller's choice.
#pragma once

#include "IdStream.h"

#include <optional>
#include <string>

class TIdOutputFile : public TIdStream {
public:
    enum Create {
        Truncate,  // create, or empty the file of that name in place
        Replace,   // remove the file of that name, then create a new one
        Exclusive, // remove whatever entry has the name (a planted link is dropped, never
                   // followed), then create a new file for the owner only
        Append,    // create when missing, else keep it and write at its end (resume)
    };
    enum Open {
        AtOnce,       // in the constructor
        WhenAccepted, // at BeginTransfer, once the server has accepted the download: a
                      // refused one creates nothing and leaves the old file as it was
        OnFirstWrite, // at the first byte, or at Commit: a download that fails before any
                      // data leaves the old file as it was; an empty one makes an empty file
    };
    struct Options {
        Create create = Truncate;
        Open open = AtOnce;
        bool writeThrough = false;          // no buffer: a failing disk shows at that write
        TIdFileErrorRaiser raise = nullptr; // the wording of errors; nullptr: the engine's
    };

    TIdOutputFile(std::string path, Options options);
    // Closes without a word: what arrived stays (a broken download can be resumed from
    // it), and the error that ended the transfer is the one to report.
    ~TIdOutputFile() override;
    TIdOutputFile(const TIdOutputFile&) = delete;
    TIdOutputFile& operator=(const TIdOutputFile&) = delete;

    void BeginTransfer() override;
    size_t Read(char*, size_t) override { return 0; }
    void Write(const char* data, size_t len) override;
    // Before the file is open: where writing will start (the end of a file to append to).
    int64_t Position() const override { return m_file ? m_file->Position() : m_startPos; }
    void SetPosition(int64_t pos) override;
    int64_t Size() const override { return m_file ? m_file->Size() : m_startPos; }
    // After a complete transfer: writes what is buffered and closes, raising when that
    // fails. OnFirstWrite opens the file first when no byte came.
    void Commit();

private:
    void open();
    std::string m_path;
    Options m_options;
    int64_t m_startPos = 0;
    bool m_positionSet = false; // a position chosen before the file opened
    std::optional<TIdFileStream> m_file;
};

// Raises EIdFTPBadDestination when path names a folder or anything else but a regular
// file: a download never replaces one.
void IdCheckDownloadDestination(const std::string& path);
