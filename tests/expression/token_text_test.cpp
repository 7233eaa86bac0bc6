// Token spellings share one counted copy: a spelling lives while a token holds it, through
// copies, moves, compiling, differentiating, folding and freeing.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expression/derivative.h"
#include "expression/token_text.h"
#include "expression_test_util.h"

namespace ob7::test {
namespace {

TEST(TokenText, EqualSpellingsShareOneCopyWhileHeld) {
    {
        TokenText a("V(OUT)");
        TokenText b(std::string("V(OUT)"));
        EXPECT_EQ(a.c_str(), b.c_str());

        TokenText c = a;
        TokenText d = std::move(b);
        EXPECT_TRUE(b.empty());
        a = "X";
        b = d;
        d = d;
        c = std::move(c);
        EXPECT_STREQ(a.c_str(), "X");
        for (const TokenText* t : {&b, &c, &d}) EXPECT_EQ(t->view(), "V(OUT)");

        TokenText empty;
        EXPECT_STREQ(empty.c_str(), "");
        empty = std::string();
        EXPECT_TRUE(empty.empty());
        // A new token of a spelling still held shares it, whatever held it first.
        TokenText e("V(OUT)");
        EXPECT_EQ(e.c_str(), d.c_str());
    }
}

TEST(TokenText, CopiedListsKeepTheirSpellingsAfterTheOriginalsGo) {
    const char* texts[] = {
        "X*X*3.5E-3 + SIN(X) - 2**3",  // a derivative's new constants and a folded label
        "-(2*3) + X^2.5 + SQRT(4)",
        "TABLE(X, 0, 1, 2, 3) + IF(X > 1, X, -X) + LIMIT(X, 0, 1)",  // expanded rules
    };
    for (const char* text : texts) {
        double x = 0.5;
        LocalNameSet locals = test::LocalX(&x);
        CompiledExpression f, d;
        InitCompiledExpression(&f);
        InitCompiledExpression(&d);
        ASSERT_EQ(test::CompileWithLocals(text, &locals, &f), 0) << text;
        ASSERT_EQ(DifferentiateExpression(f, &d, &x), 0) << text;
        CompiledExpression copy;
        copy.tokens = f.tokens;
        std::vector<std::string> spelled;
        for (const ExpressionToken& t : f.tokens) spelled.push_back(t.text.str());
        FreeExpression(&f);
        FreeExpression(&d);
        ASSERT_EQ(copy.tokens.size(), spelled.size()) << text;
        for (size_t i = 0; i < spelled.size(); ++i) EXPECT_EQ(copy.tokens[i].text.view(), spelled[i]) << text;
        FreeExpression(&copy);
    }
}

}  // namespace
}  // namespace ob7::test
