#pragma once
// The dialog service of the running program: Qt's message boxes, input
// dialog, file dialog and printer dialog, each modal on the active window.

#include "platform/ui/DialogService.h"

class QtDialogService final : public DialogService {
public:
    QtDialogService() = default;

    DialogButton message(const MessageRequest& request) override;
    std::optional<QString> inputText(const InputRequest& request) override;
    std::optional<QString> chooseOpenFile(const FileRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileRequest& request) override;
    std::optional<QString> chooseFolder(const FolderRequest& request) override;
    bool choosePrinter(PrinterChoice& choice) override;
};
