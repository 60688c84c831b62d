// Carries the precompiled headers that every test program reuses; its main
// comes from the test runner.
