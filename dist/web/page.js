// Starts the emulated PC: the player js-dos with its DOSBox back end, all
// served from this folder (nothing is fetched from elsewhere).
Dos(document.getElementById("pc"), {
  url: "dosmaint.jsdos",
  pathPrefix: "js-dos/emulators/",
  // DOSBox, not the player's DOSBox-X: on a busy machine DOSBox-X stopped
  // for good while it started, in about one page load in ten (5 of 60 as
  // measured; DOSBox in none of 210), and its WebAssembly is 7.9 MB where
  // DOSBox's is 1.5 MB.
  backend: "dosbox",
  backendLocked: true,
  autoStart: true,
  // The bare PC screen, without the player's side bar (its cloud and
  // network features need servers elsewhere).
  kiosk: true,
  // A text screen needs no WebGL, and the 2-D canvas works without a GPU.
  renderBackend: "canvas",
  onEvent: (event, ci) => {
    if (event !== "ci-ready") return;
    document.getElementById("starting").hidden = true;
    // The command interface (screen, files, keys), for scripts that drive
    // the page, such as its test.
    window.dosmaintCi = ci;
  },
});
