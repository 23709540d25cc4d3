#pragma once
// Which reader program Play goes through (readerprocess.h). A library of its own, so that a test
// entry can name one without linking the engine.

#include <QString>
#include <optional>

namespace engine {

// The one setReaderProgram named, else `cordalune-reader` in the folder of the running executable
// (where the build puts it and the install ships it); empty when there is none there, and
// navigation then runs on a thread of this process.
QString readerProgram();
// Names the reader program for this process: a test's build of it, or one with a fault seam
// linked in; empty runs navigation on a thread here; nothing goes back to looking beside the
// executable.
void setReaderProgram(std::optional<QString> program);

} // namespace engine
