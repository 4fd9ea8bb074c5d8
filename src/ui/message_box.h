// The program's message boxes, captioned with the application title. Tests replace the
// presenter to answer boxes without showing them.
#pragma once

#include <QString>

#include <functional>

enum class MessageKind {
    Information,  // information icon, caption "Informação"
    Plain,        // no icon, caption = application title
    Error,        // error icon, caption = application title
};

void ShowMessage(MessageKind kind, const QString& text);

using MessagePresenter = std::function<void(MessageKind, const QString&)>;
// Replaces how boxes are shown; an empty presenter restores the real boxes.
void SetMessagePresenter(MessagePresenter presenter);
