#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

#include <functional>

// The package's pictures as the main window shows them. Each file is loaded once, the
// first time it is shown, and every control showing it shares that one pixmap: a hover
// reads no file, fifty bot rows hold one arrow, and a package removed while the window
// is open keeps the look it had. A picture that cannot be loaded raises its error the
// first time only and shows as no picture afterwards, so that a broken picture does not
// bring up an error box at every hover.
class PictureCache {
public:
    using Loader = std::function<QImage(const QString& path)>;

    // The picture at `path`, loaded with `load` when it is asked for the first time.
    QPixmap picture(const QString& path, const Loader& load)
    {
        if (const auto found = m_pictures.constFind(path); found != m_pictures.cend())
            return *found;
        m_pictures.insert(path, QPixmap()); // stays null when `load` raises
        const QPixmap loaded = QPixmap::fromImage(load(path));
        m_pictures.insert(path, loaded);
        return loaded;
    }

    void clear() { m_pictures.clear(); }

private:
    QHash<QString, QPixmap> m_pictures;
};
