#pragma once
// ecCodes stops the process on an assertion, and can crash, on some damaged messages. The guard
// makes those ends look like any other failure of the decoder: a message on standard error,
// exit status 1, and no partial output file left behind.

namespace sq {

void InstallDecoderCrashGuard();

}  // namespace sq
