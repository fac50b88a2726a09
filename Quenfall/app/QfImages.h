// Pictures of the main window: the twelve 16 by 16 list pictures (ImList1) and the
// pane status icons, taken from the desktop's icon theme by their freedesktop names
// and drawn by the program itself when the theme has no such icon.
#pragma once

#include <QPixmap>

#include <vector>

class QPainter;

// Pictures of ImList1, by index.
enum TzListPicture {
    picBlank = 0,
    picFolder,
    picFolderOpen,
    picNetwork,
    picDisk,
    picNetDrive,
    picOptical,
    picText,
    picProgram,
    picArchive,
    picPicture,
    picPdf,
    picCount
};

class TzImageList {
public:
    TzImageList(); // loads the twelve pictures
    int Count() const { return int(m_pics.size()); }
    const QPixmap& Picture(int index) const { return m_pics.at(size_t(index)); }
    // Draws picture index at (x, y); greyed when not enabled. Bad indices draw nothing.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;
    // Whether picture index came from the icon theme (false: drawn by us).

private:
    std::vector<QPixmap> m_pics;
};

enum class TzStatusPicture { CompGrey, CompBlue, GlobeGrey, GlobeBlue };
// A 15 by 15 status icon of the pane title bars.
QPixmap Tz_StatusPicture(TzStatusPicture which);
// Small button pictures: the folder-up arrow and the folder chooser.
QPixmap Tz_FolderUpPicture();
QPixmap Tz_FolderChoosePicture();
