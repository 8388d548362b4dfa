// Exceptions raised by the code that writes the host's configuration.
//
// Every kind holds one message text. Handlers catch one file kind, any
// `config_error`, or any `exception` of the family.
#pragma once

#include <exception>
#include <string>

namespace Halvoran::PlatformConfiguration {

class exception : public std::exception {
public:
    explicit exception(char const* message) : message_(message) {}
    explicit exception(std::string message) : message_(std::move(message)) {}

    char const* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Reading, validating or writing a configuration failed.
class config_error : public exception {
public:
    using exception::exception;
};

class file_create_error : public config_error {
public:
    using config_error::config_error;
};

class file_open_error : public config_error {
public:
    using config_error::config_error;
};

class file_verify_error : public config_error {
public:
    using config_error::config_error;
};

class file_remove_error : public config_error {
public:
    using config_error::config_error;
};

class file_rename_error : public config_error {
public:
    using config_error::config_error;
};

class file_notfound_error : public config_error {
public:
    using config_error::config_error;
};

class file_filesystem_error : public config_error {
public:
    using config_error::config_error;
};

} // namespace Halvoran::PlatformConfiguration
