#pragma once

// OpenCV's image steps run on the thread that calls them. Its thread pool
// would otherwise start on the first call, from a face worker's thread
// (taking that thread's name), and stay for the life of the process, long
// after every worker went; the steps here are a few milliseconds each.
// Safe to call from any thread, any number of times.
void fxSerialCv();
