import { useEffect, useState } from "react";
import { SERVER_UNREACHABLE_TEXT } from "../server/reachability";
import { checkHealth } from "../server/serverFacade";
import { DecorativeCircles } from "./DecorativeCircles";

export const SPLASH_PAUSE_MS = 1200;

export const SPLASH_TEXTS = {
  connecting: "Подключение к серверу...",
  available: "Система доступна",
  unreachable: SERVER_UNREACHABLE_TEXT,
} as const;

interface SplashScreenProps {
  /** Starts loading the FKKO catalog in the background; never awaited here. */
  preload: () => Promise<unknown>;
  /** Called once, 1200 ms after the server check has ended. */
  onDone: () => void;
}

/** The first screen: checks the server while the catalog starts loading, then hands over. */
export function SplashScreen({ preload, onDone }: SplashScreenProps) {
  const [status, setStatus] = useState<string>(SPLASH_TEXTS.connecting);

  useEffect(() => {
    let gone = false;
    let pause: ReturnType<typeof setTimeout> | undefined;
    void preload().catch(() => undefined);
    const finish = (text: string) => {
      if (gone) return;
      setStatus(text);
      pause = setTimeout(onDone, SPLASH_PAUSE_MS);
    };
    checkHealth().then(
      () => finish(SPLASH_TEXTS.available),
      () => finish(SPLASH_TEXTS.unreachable),
    );
    return () => {
      gone = true;
      clearTimeout(pause);
    };
  }, [preload, onDone]);

  return (
    <div className="shell-page shell-centered" data-screen="splash">
      <DecorativeCircles />
      <section className="splash-card hero-gradient" aria-live="polite">
        <p className="shell-caption">Ordavin</p>
        <h1 className="splash-title">Учёт отходов</h1>
        <p className="splash-status" data-testid="splash-status">
          {status}
        </p>
        <div className="splash-bar" aria-hidden="true">
          <span />
        </div>
      </section>
    </div>
  );
}
