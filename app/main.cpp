// Placeholder until the main window lands; the kit helper replaces this file.
#include <cstdio>
int main() {
  std::puts("Zentabi: the main window comes with the next step.");
  return 0;
}
