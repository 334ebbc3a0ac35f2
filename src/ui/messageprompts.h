#pragma once

#include "ui/services.h"

namespace tunvaro {

// Message boxes through QMessageBox, modal, with an OK button.
class MessagePrompts : public Prompts {
public:
    void message(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
};

} // namespace tunvaro
