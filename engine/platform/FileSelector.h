#pragma once

#include "PlatformService.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tamvo {

// The system's file selector for one file to open: a window-modal file
// dialog over `parent` whose filter is one group of extensions. The MIME
// types name the same group for selectors that filter by type.
class TAMVO_ENGINE_EXPORT FileSelector : public PlatformService {
    Q_OBJECT
public:
    struct Group {
        QString label;
        QStringList mimeTypes;
        QStringList extensions; // without the dot
    };
    // What the user chose: a path, nothing when cancelled, or a failure.
    struct Result {
        bool failed = false;
        std::optional<QString> path;
    };

    using PlatformService::PlatformService;
    void openFile(QWidget *parent, const Group &group, std::function<void(const Result &)> done);

    // The name filter of a group: "Label (*.pdf *.PDF ...)", each extension
    // in both cases, since file names on this desktop are case-sensitive.
    static QString filterOf(const Group &group);
};

} // namespace tamvo
