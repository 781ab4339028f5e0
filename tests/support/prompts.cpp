/*
 * Installs a handler that records and answers each prompt, and keeps the previous handler to put
 * back on destruction.
 */
#include "support/prompts.h"

namespace testing_support {

PromptRecorder::PromptRecorder() {
    previous_ = controls::setPromptHandler([this](const controls::PromptRequest& request) {
        shown_.append(request);
        if (!answers_.isEmpty()) return answers_.takeFirst();
        if (request.buttons & QMessageBox::Yes) return QMessageBox::Yes;
        return QMessageBox::Ok;
    });
}

PromptRecorder::~PromptRecorder() {
    controls::setPromptHandler(std::move(previous_));
}

}  // namespace testing_support
