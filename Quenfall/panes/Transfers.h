// Transfers of the main window: upload of the selected local files or of one picked
// file, download of the selected server files into the local folder or to a picked
// place, the progress display driven by the engine's work events, the abort button
// and the completion sounds. It holds the state of the running transfer; the main
// window builds the controls and hands them in, and every engine call runs as an
// operation of the runner.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFileDialog;
class QMimeData;
class QProgressBar;
class QPushButton;
class QWidget;
class TIdRemoteSession;
class TQfConnectionLog;
class TQfLocalPane;
class TQfRemotePane;
class TQfSessionRunner;
class TQfSessionState;
class TzFileListBox;
class TzListBox;
class TzProgressBar;
class TzStatusBar;
enum class TWorkMode;

// Program-wide: the running transfer speed in KB/s.
extern double AverageSpeed;

// The controls the transfers work on; the window builds them.
struct TQfTransfersWidgets {
    QWidget* Window = nullptr; // parent of the questions and boxes
    QPushButton* bnUpload = nullptr;
    QPushButton* bnDownload = nullptr;
    QPushButton* bnAbort = nullptr;
    QAction* UploadausVerzeichnis1 = nullptr;
    QAction* DownloadnachVerzeichnis1 = nullptr;
    QComboBox* cbTransferType = nullptr;
    TzProgressBar* pb1 = nullptr; // the running file
    QProgressBar* pb2 = nullptr;  // the files of the batch
    TzStatusBar* sb = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    // The two file lists, their drop targets and sources; the remote mask box tells
    // whether the list shows every server file.
    TzListBox* lbFiles = nullptr;
    TzListBox* lbHomeFiles = nullptr;
    QComboBox* edServerFilter = nullptr;
    TzFileListBox* flb1 = nullptr;
};

// "Zeit noch: " and the remaining time as "%2d:%2d:%2d" for done of total bytes at
// speed KB/s; empty while the speed is unknown or when more than total has arrived.
QString Qf_RemainingTimeText(double speedKBs, int64_t total, int64_t done);
// The speed as "12.35 KB/s" with the locale's decimal separator.
QString Qf_SpeedText(double speedKBs);

class TQfTransfers : public QObject {
public:
    // The panes re-read their folders after a transfer and map rows to entries.
    TQfTransfers(QObject* owner, const TQfTransfersWidgets& widgets, TQfSessionRunner& runner, TQfSessionState& state,
                 TQfConnectionLog& log, TQfRemotePane& remotePane, TQfLocalPane& localPane);
    // Unhooks the engine's work events, the runner's frames, the status bar's texts and
    // the remote pane's question. The window destroys its controllers before its widgets.
    ~TQfTransfers() override;

    // --- upload ---
    void bnUploadClick();
    void btUploadClick();
    void UploadThisfile(const std::string& file);
    // True when a file row of the remote list carries exactly this name.
    bool FileExistsOnServer(const std::string& name) const;

    // --- download ---
    void bnDownloadClick();
    void btDownloadClick();

    // Whether a file (not a folder listing) is being transferred right now.
    bool FileTransferRunning() const;

    // --- progress ---
    void IdFTP1WorkBegin(TWorkMode mode, int64_t countMax);
    void IdFTP1Work(TWorkMode mode, int64_t count);
    void IdFTP1WorkEnd(TWorkMode mode);
    void bnAbortClick();
    // Starts the sound player for the file without waiting; false (after a message)
    // when it cannot be started.
    static bool PlaySoundLnx(const std::string& fileName, QWidget* parent = nullptr);

    // Uploads the given local files as "Upload" does (with its question); what a drop
    // from the desktop's file manager onto the remote list starts.
    void UploadFiles(const std::vector<std::string>& paths);

    // Drag and drop between the panes: rows dragged from one file list onto the other
    // start "Upload" or "Download"; files dropped from the desktop onto the remote list
    // are uploaded.
    static constexpr const char* LocalRowsMime = "application/x-quenfall-local-rows";
    static constexpr const char* RemoteRowsMime = "application/x-quenfall-remote-rows";
    // What a drop with this data does on the list; true when it starts something.
    bool DropOnList(QWidget* list, const QMimeData& data);

    // Shortest time between two frames of the progress display: a fast transfer fires
    // thousands of work events a second; ten frames a second move the bar smoothly
    // enough and leave the texts readable, and drawing the bar alone takes a few
    // tenths of a millisecond. The bars' and texts' values follow every event; a frame
    // shows the latest when the window next processes its events.
    int PaintIntervalMs = 100;

    // --- the running transfer ---
    bool AbortRequested = false; // "Abbrechen" was pressed; the next work event ends the transfer
    bool TransferActive = false; // between the work events' begin and end
    int64_t TransferTotalBytes = 0;
    double TransferStartTime = 0; // in days, as the speed is reckoned
    std::string CurrentTransferName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wire();
    void UploadBatch(const std::vector<std::string>& paths);
    bool Accepts(QWidget* list, const QMimeData& data) const;
    bool EnsureConnected(TIdRemoteSession& session, const char* notConnectedText);
    void ApplyTransferType(TIdRemoteSession& session);
    void SelectUploaded(const std::string& name);
    void SetPb1Max(int64_t bytes);
    // Shows the progress that changed since the last frame, when a frame is due; told
    // by the runner before the window processes its events inside an engine call.
    void ShowFrame();
    // The status texts for the last work event; formatted only when read or shown.
    void WriteProgressTexts(TzStatusBar& bar) const;
    // Calls a transfer; one the user aborted counts as failed even when the engine
    // ended it quietly.
    // The fixed box for a file that failed, with the cause (the exception being handled
    // unless given) written to the connection log first; for a transfer the user aborted,
    // a note in the status bar and the log instead. Call inside a catch block.
    void ReportFailure(const QString& message, const QString& cause = QString());
    void Transfer(const std::function<void()>& call);
    void UploadOne(TIdRemoteSession& session, const std::string& path, std::string& lastName);

    TQfTransfersWidgets w;
    TQfSessionRunner& m_runner;
    TQfSessionState& m_state;
    TQfConnectionLog& m_log;
    TQfRemotePane& m_remotePane;
    TQfLocalPane& m_localPane;
    // The last work event, for its texts.
    TWorkMode m_workMode{};
    int64_t m_workCount = 0;
    double m_workSpeed = 0;
    std::string m_workName;
    // Frames of the progress display.
    QElapsedTimer m_frameClock;
    qint64 m_lastFrameMs = 0;
    bool m_frameDue = false;   // an event arrived since the last frame
    bool m_frameShown = false; // a frame was shown since the transfer began
    // The two file lists' viewports as the filter sees them: compared by address only,
    // so no event can make the filter read a list.
    const QObject* m_remoteView = nullptr;
    const QObject* m_localView = nullptr;
    QPoint m_pressPos;
    QWidget* m_pressList = nullptr;
    int64_t m_pb1Max = 0;   // the running file's size in units of 1000 bytes
    bool m_aborted = false; // the user ended the running file's transfer
    QString m_abortNote;    // what the status bar says about it when the operation ends
    // An upload's (elapsed seconds, work count) of the last seconds, for its speed.
    std::deque<std::pair<double, int64_t>> m_rateSamples;
    static constexpr double kRateWindow = 5.0; // seconds an upload's speed is measured over
};
