/* The vector table at the flash's start: the stack's top and the reset handler, which
 * calls main (the benchmark never runs the program). */
extern unsigned long _stack_top;
int main(void);

static void reset(void) { main(); }

__attribute__((section(".vectors"), used)) static void* const vectors[2] = {&_stack_top, (void*)reset};
