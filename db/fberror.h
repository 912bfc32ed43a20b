#pragma once

#include "common/error.h"

namespace corvanta::db {

// An error of the database engine or of a database operation; the message is the engine's own.
class FbError : public Error
{
public:
    using Error::Error;
};

// The database file is held exclusively by another program (an engine in its exclusive mode).
class FbInUseError : public FbError
{
public:
    using FbError::FbError;
};

}
