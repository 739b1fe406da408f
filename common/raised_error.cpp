/*
 * Gives each runtime error number its standard text and throws it as a RaisedError, so every
 * component's error carries a number, a source name and a matching description.
 */
#include "common/raised_error.h"

std::string RuntimeErrorText(int32_t number) {
    switch (number) {
        case ErrorNumber::InvalidProcedureCall: return "Invalid procedure call or argument";
        case ErrorNumber::Overflow: return "Overflow";
        case ErrorNumber::SubscriptOutOfRange: return "Subscript out of range";
        case ErrorNumber::TypeMismatch: return "Type mismatch";
        case ErrorNumber::BadFileNameOrNumber: return "Bad file name or number";
        case ErrorNumber::FileNotFound: return "File not found";
        case ErrorNumber::BadFileMode: return "Bad file mode";
        case ErrorNumber::FileAlreadyOpen: return "File already open";
        case ErrorNumber::InputPastEndOfFile: return "Input past end of file";
        case ErrorNumber::TooManyFiles: return "Too many files";
        case ErrorNumber::PathFileAccessError: return "Path/File access error";
        case ErrorNumber::ObjectNotSet: return "Object variable or With block variable not set";
        case ErrorNumber::InvalidPropertyValue: return "Invalid property value";
        // Any number not listed, such as ObjectErrorBase plus a database code, gets this generic
        // text rather than an empty one.
        default: return "Application-defined or object-defined error";
    }
}

void RaiseRuntimeError(int32_t number, const std::string& source) {
    // The text becomes both what() and Description(); source stays empty when the caller passes
    // none.
    throw RaisedError(number, source, RuntimeErrorText(number));
}
