import { useCallback, useState } from "react";
import { useAuth } from "../session/useAuth";
import { LoginScreen } from "./LoginScreen";
import { MainLayout } from "./MainLayout";
import { SplashScreen } from "./SplashScreen";
import type { RenderTab } from "./tabScreen";

interface ShellProps {
  renderTab: RenderTab;
  /** Starts the catalog preload from the splash screen. */
  preloadCatalog: () => Promise<unknown>;
}

/** The three top-level screens: the splash first, then login or main as the session says. */
export function Shell({ renderTab, preloadCatalog }: ShellProps) {
  const { user } = useAuth();
  const [splashShown, setSplashShown] = useState(true);
  const endSplash = useCallback(() => setSplashShown(false), []);

  if (splashShown) return <SplashScreen preload={preloadCatalog} onDone={endSplash} />;
  return user ? <MainLayout renderTab={renderTab} /> : <LoginScreen />;
}
