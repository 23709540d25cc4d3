#pragma once
// The standard streams as both programs find them at the start of main, made safe to log to.

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a program started with
// `2>&-`, or by a launcher that closes them). Otherwise the next descriptor opened takes that
// number: the display's connection on 2 receives every log line as protocol bytes and the program
// waits for ever on a reply; the settings file's new copy on 1 would take them as text. Called
// before anything opens a descriptor. Returns how many it opened.
int keepStandardStreamsOpen();

// A log line written into a pipe whose reader has gone (`cordalune 2>&1 | less`, less quit)
// fails with EPIPE instead of ending the program by SIGPIPE, before it has written its settings.
// The reader program started from here inherits the disposition.
void ignoreBrokenPipes();
