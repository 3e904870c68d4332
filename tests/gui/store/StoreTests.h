#pragma once
#include <cstdint>
#include <string>

// Each suite runs its Qt Test class and returns the number of failures.
int runStoreSiteListTest(int argc, char** argv);
int runBuyItemTest(int argc, char** argv);

// Inserts a store row and links the content to it.
void addSalesSite(std::int32_t contentId, std::int32_t salesId, const std::string& title, const std::string& url,
                  const std::string& iconName, const std::string& iconUrl);
