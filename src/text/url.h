// Everything about addresses in one include.
#pragma once

#include "text/url_domain.h"
#include "text/url_encoding.h"
#include "text/url_match.h"
#include "text/url_pattern.h"
#include "text/url_resolve.h"
