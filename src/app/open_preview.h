#pragma once
// The preview of the File/Open dialog: the circuit file selected in the dialog is shown
// in a window of its own behind it, which closes again when the selection moves to
// another circuit or the dialog closes.

#include <string>

namespace ob7 {

class CMDIFrame;

class FileOpenPreview {
public:
    FileOpenPreview() = default;
    FileOpenPreview(const FileOpenPreview&) = delete;
    FileOpenPreview& operator=(const FileOpenPreview&) = delete;
    ~FileOpenPreview() { Select({}); }

    // The circuit file now selected; empty when the dialog closed. A file already open
    // only comes to the front.
    void Select(const std::string& path);

private:
    void ClosePreview();
    CMDIFrame* window_ = nullptr;
};

}  // namespace ob7
