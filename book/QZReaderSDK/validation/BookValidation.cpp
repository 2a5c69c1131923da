// The book's validate: a new validator for each call, its verdict turned into a result code.
#include "model/DigitalBook.h"
#include "validation/Validator.h"

namespace qzsdk {

int DigitalBook::validate(unsigned flags) {
    Validator validator;
    int rc = validator.validate(this, flags);
    return rc == Validator::kValid ? 0 : rc;
}

}  // namespace qzsdk
