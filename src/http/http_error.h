// The one error the request operation lets through to the calling script.
#pragma once

#include <stdexcept>

#include "base/ustring.h"

namespace bv {

class EHttpError : public std::runtime_error {
 public:
  explicit EHttpError(UStringView message)
      : std::runtime_error(TextToUtf8(message)), message_(message) {}
  const UString& Message() const { return message_; }

 private:
  UString message_;
};

}  // namespace bv
