import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The program serves the page from talmora://app/ and from http://127.0.0.1:PORT/, so every
// asset path is relative. Each screen is its own script chunk, fetched with its parts in parallel
// (modulePreload) once the first screen is up (routes.tsx, preloadAllScreens);
// the program embeds whatever files the build leaves in dist/.
export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "node",
    // Tests named *.tz.test.ts run once in each of these zones: west and east of Greenwich and
    // at home, each with its own daylight saving dates (none in Tokyo).
    projects: [
      { extends: true, test: { name: "unit", include: ["src/**/*.test.ts"], exclude: ["src/**/*.tz.test.ts"] } },
      ...["America/New_York", "Asia/Tokyo", "Europe/Berlin"].map((zone) => ({
        extends: true as const,
        test: { name: zone, include: ["src/**/*.tz.test.ts"], env: { TZ: zone } },
      })),
    ],
  },
});
