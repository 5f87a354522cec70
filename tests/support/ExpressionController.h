// An effect controller holding one "Opacity" record per expression, its
// expressions set up and not yet bound: the common start of the tests of
// expression labels and their binding.
#pragma once

#include "effectctl/KECXControllerMixBlit.h"

#include <string>
#include <vector>

struct ExpressionController {
    KECXControllerMixBlit controller;
    explicit ExpressionController(const std::vector<std::string>& expressions)
    {
        for (const std::string& e : expressions) {
            auto* record = new KECXParamRecord;
            record->m_key = "Opacity";
            record->m_expression = e.c_str();
            controller.addParam(record);
        }
        controller.setupExpressions();
    }
};
