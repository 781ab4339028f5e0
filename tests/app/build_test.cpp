/*
 * Checks that the base form builds and links, and that it starts out hidden.
 */
#include <gtest/gtest.h>

#include "forms/uBase.h"

TEST(Build, BaseFormConstructs) {
    TBaseForm form;
    EXPECT_FALSE(form.isVisible());
}
