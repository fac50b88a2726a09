/*
 * Creates the local file at the moment the options name and passes the data on to a TIdFileStream.
 * The constructor, BeginTransfer, Write and Commit lead to the same open(), which acts once and
 * settles what becomes of an existing file. Until then the position is kept here. A complete
 * transfer must end with Commit, since the destructor swallows errors from closing.
 */
#include "IdOutputFile.h"

#include "IdException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

TIdOutputFile::TIdOutputFile(std::string path, Options options) : m_path(std::move(path)), m_options(options)
{
    struct stat st {};
    if (m_options.create == Append && ::stat(m_path.c_str(), &st) == 0)
        m_startPos = int64_t(st.st_size);
    if (m_options.open == AtOnce)
        open();
}

TIdOutputFile::~TIdOutputFile()
{
    try {
        if (m_file)
            m_file->Close();
    } catch (...) {
        // A close that fails too adds nothing to the error being reported.
    }
}

void TIdOutputFile::open()
{
    if (m_file)
        return;
    TIdFileStream::Mode mode = TIdFileStream::CreateNew;
    switch (m_options.create) {
    case Truncate:
        break;
    case Replace:
        // A name that cannot be removed is still truncated when it can be written.
        std::remove(m_path.c_str());
        break;
    case Exclusive:
        if (::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
            IdRaiseFileError(TIdFileStep::Remove, m_path, errno, m_options.raise);
        }
        mode = TIdFileStream::CreateExclusive;
        break;
    case Append:
        mode = TIdFileStream::OpenWriteAtEnd;
        break;
    }
    m_file.emplace(m_path, mode, m_options.raise, m_options.writeThrough);
    // Without a chosen position, Append stays at the end found while opening, even if the file
    // grew since the constructor measured it.
    if (m_positionSet)
        m_file->SetPosition(m_startPos);
}

void TIdOutputFile::BeginTransfer()
{
    if (m_options.open == WhenAccepted)
        open();
}

void TIdOutputFile::Write(const char* data, size_t len)
{
    open();
    m_file->Write(data, len);
}

void TIdOutputFile::SetPosition(int64_t pos)
{
    if (m_file)
        m_file->SetPosition(pos);
    else {
        m_startPos = std::max<int64_t>(0, pos);
        m_positionSet = true;
    }
}

void TIdOutputFile::Commit()
{
    if (m_options.open == OnFirstWrite)
        open();
    // m_file stays set after closing, so a later Write raises instead of opening the file again
    // and emptying it.
    if (m_file)
        m_file->Close();
}

void IdCheckDownloadDestination(const std::string& path)
{
    // stat follows links: a link to a regular file passes, as does a missing name.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        throw EIdFTPBadDestination("Destination is a folder: \"" + path + "\"");
    if (!S_ISREG(st.st_mode))
        throw EIdFTPBadDestination("Destination is not a regular file: \"" + path + "\"");
}
