#pragma once

#include "ui/services.h"

namespace tunvaro {

// Opens addresses with the desktop's own handler (browser, viewer).
class DesktopOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

} // namespace tunvaro
